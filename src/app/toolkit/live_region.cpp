#include "live_region.h"

namespace {

constexpr LONG polite = 1; // read out once the reader has finished what it is saying

} // namespace

void LiveRegion::announce() {
    if (!marked_) {
        marked_ = true; // tried once
        // Without the annotation, the event alone still reaches readers that watch for it.
        annotation_.set_number(live_setting_property, polite);
    }
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, control_, OBJID_CLIENT, CHILDID_SELF);
}
