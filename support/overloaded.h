// A visitor made of lambdas, one per alternative of a variant:
//
//     std::visit(support::Overloaded { [](const File& f) { … }, [](const Folder& d) { … } }, entry);
#pragma once

namespace support {

template<typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

} // namespace support
