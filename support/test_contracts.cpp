// Linked into every test executable: a broken caller contract ends the test run there.
#include "support/contract.h"

namespace {

const bool g_abort_installed = [] {
    support::contract::set_on_breach(support::contract::OnBreach::Abort);
    return true;
}();

} // namespace
