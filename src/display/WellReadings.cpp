// The hub of the wells under the pointer.
#include "display/WellReadings.h"

namespace orvelle::display {

WellReadings& WellReadings::Instance()
{
    // Lives as long as the program; its listeners come and go.
    static WellReadings* hub = new WellReadings;
    return *hub;
}

}  // namespace orvelle::display
