/*
 * Keeps one failure report per thread, written by the outermost OperationScope and by
 * ReportFailure while that scope is open.
 */
#include "context/LastError.hpp"

namespace kivo::detail {

namespace {

struct Report {
    const char* operation = nullptr; // the outermost open operation, null when none
    std::string text;                // empty when the last operation succeeded
};

thread_local Report report;

} // namespace

OperationScope::OperationScope(const char* operation) noexcept
    : outermost_(report.operation == nullptr) {
    if (outermost_) {
        // Only the pointer is kept, so the name must outlive the scope.
        report.operation = operation;
        report.text.clear();
    }
}

OperationScope::~OperationScope() {
    if (outermost_) {
        // The text stays, so LastFailure can still be read after the operation has closed.
        report.operation = nullptr;
    }
}

bool OperationScope::Finish(bool succeeded, std::string_view fallback) const {
    if (!outermost_) {
        return succeeded;
    }
    // Drops causes reported by steps that failed before another way succeeded.
    if (succeeded) {
        report.text.clear();
    } else {
        ReportFailure(fallback);
    }
    return succeeded;
}

void ReportFailure(std::string_view cause) {
    if (report.operation == nullptr || !report.text.empty()) {
        return;
    }
    report.text.append(report.operation).append("(): ").append(cause);
}

const std::string& LastFailure() noexcept {
    return report.text;
}

} // namespace kivo::detail
