/*
 * Enforces that a method result is answered at most once. Each public answer first goes through
 * TakeAnswer, which claims the answer on the first call and then runs the matching virtual hook.
 * Any later answer, of any kind, only logs a warning. MethodResultFunctions implements the hooks
 * by calling stored callables and skips those that are empty.
 */
#include <embedding/method_result.h>

#include <QtGlobal>

namespace embedding {

bool MethodResult::TakeAnswer() {
    // A second answer is dropped even when it is of a different kind, such as Error after Success.
    if (answered_) {
        qWarning("method result answered twice; the later answer is ignored");
        return false;
    }
    // The flag is set before the hook runs, so a hook that tries to answer again is refused too.
    answered_ = true;
    return true;
}

void MethodResult::Success(const EncodableValue& result) {
    if (TakeAnswer()) SuccessInternal(result);
}

void MethodResult::Error(const std::string& code, const std::string& message, const EncodableValue& details) {
    if (TakeAnswer()) ErrorInternal(code, message, details);
}

void MethodResult::NotImplemented() {
    if (TakeAnswer()) NotImplementedInternal();
}

void MethodResultFunctions::SuccessInternal(const EncodableValue& result) {
    // An empty callable still uses up the answer, so later answers are refused as well.
    if (on_success_) on_success_(result);
}

void MethodResultFunctions::ErrorInternal(const std::string& code, const std::string& message,
                                          const EncodableValue& details) {
    if (on_error_) on_error_(code, message, details);
}

void MethodResultFunctions::NotImplementedInternal() {
    if (on_not_implemented_) on_not_implemented_();
}

}  // namespace embedding
