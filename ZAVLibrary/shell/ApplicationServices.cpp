/*
 * Defines the special members here, where NativeSystemNotifications is a complete type, as its
 * unique_ptr needs in order to delete it.
 */
#include "shell/ApplicationServices.h"

#include "shell/NativeSystemNotifications.h"

namespace zav {

ApplicationServices::ApplicationServices() = default;
ApplicationServices::ApplicationServices(ApplicationServices&&) noexcept = default;
ApplicationServices& ApplicationServices::operator=(ApplicationServices&&) noexcept = default;
ApplicationServices::~ApplicationServices() = default;

} // namespace zav
