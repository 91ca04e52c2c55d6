#pragma once
// The runtime's exception hierarchy: the system's failure channel. Every
// exception that escapes an event handler ends up in the error box, except
// EAbort, which is silent.

#include <stdexcept>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The silent exception: ends the running handler and shows nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
};

// A text that is not a valid time (or date).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A failed file step. ErrorCode is the operating system's code in Windows
// numbering (see os_error.h); the message follows from it.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};
