/*
 * Rethrows the stored exception to sort it by type, trying Failure before std::exception so that
 * its message() is used; the pointer must not be null.
 */
#include "voice/VoiceGeneratorError.h"

namespace zav {

std::string voiceFailureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& error) {
        return error.message();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "The voice could not be made.";
    }
}

} // namespace zav
