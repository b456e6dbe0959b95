// Why the calling thread's last window-system operation failed (GL::LastError).
//
// Each operation of the binding opens an OperationScope naming itself. While it
// is open, the binding or the window-system backend tells the cause of a failure
// with ReportFailure; the first cause of an operation is the one kept, since
// later steps usually fail only because of it. The report is per thread and
// nothing is printed.
#pragma once

#include <string>
#include <string_view>

namespace kivo::detail {

class OperationScope {
public:
    // `operation` names the operation as the user called it ("GL::Init"). An
    // operation called by another one (MakeCurrent inside Init) joins the outer
    // scope and keeps its name. Opening the outermost scope clears the report;
    // no allocation.
    explicit OperationScope(const char* operation) noexcept;
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    // Ends the operation with its outcome: a success clears the report, a failure
    // without a reported cause gets `fallback` as its cause. Returns `succeeded`.
    bool Finish(bool succeeded, std::string_view fallback) const;

private:
    bool outermost_;
};

// Records `cause` as why the current operation failed, unless it already has a
// cause: "<operation>(): <cause>". Does nothing outside an operation (a window
// going away in a destructor, say), so the report stays that of the last operation.
void ReportFailure(std::string_view cause);

// The calling thread's report: empty after a success.
const std::string& LastFailure() noexcept;

} // namespace kivo::detail
