// The shipped program: the update service is fixed at build time.
#include "app/update_service.h"

namespace velstrand::app {

std::optional<UpdateService> update_service_override() { return std::nullopt; }

}  // namespace velstrand::app
