/*
 * Turns a loop's typed answer into the host's single float, and reads the host's clock.
 */
#include "xplm-zq/xplm/processing.h"

namespace xplm_zq::xplm::processing {

float to_host_interval(const NextFlightLoop& next)
{
    struct Visitor {
        float operator()(Stop) const { return 0.0f; }
        float operator()(NextFrame) const { return -1.0f; }
        float operator()(AfterSeconds s) const { return s.seconds; }
        // Converts before negating because frames is unsigned: 3 gives -3.0, whereas negating
        // first would wrap to 4294967293.
        float operator()(AfterFrames f) const { return -static_cast<float>(f.frames); }
    };
    return std::visit(Visitor {}, next);
}

float get_elapsed_time() { return XPLMGetElapsedTime(); }

} // namespace xplm_zq::xplm::processing
