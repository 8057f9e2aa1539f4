/*
 * Keeps one process-wide pointer in a function-local static, null until set; the pointer is
 * borrowed and never deleted here.
 */
#include "ai/StudioAIConversation.h"

namespace zav {
namespace {

StudioAIConversation*& registered() {
    static StudioAIConversation* conversation = nullptr;
    return conversation;
}

} // namespace

StudioAIConversation* studioAIConversation() {
    return registered();
}

void setStudioAIConversation(StudioAIConversation* conversation) {
    registered() = conversation;
}

} // namespace zav
