#pragma once
#include <QString>
#include <exception>
#include <string>

namespace plat {

// Base class of every error the program raises itself and reports with its
// message text (conversion errors, file errors, system errors).
class RtlError : public std::exception {
public:
    explicit RtlError(QString message) : msg_(std::move(message)), utf8_(msg_.toStdString()) {}
    const QString& message() const { return msg_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString msg_;
    std::string utf8_;
};

// A text that does not convert to the wanted number.
class ConvertError : public RtlError {
public:
    using RtlError::RtlError;
};

// A negative count where a size is needed.
class RangeError : public RtlError {
public:
    RangeError() : RtlError(QStringLiteral("Range check error")) {}
};

// An operating-system failure: "System Error.  Code: N." and the system's text.
class OSError : public RtlError {
public:
    OSError(int code, const QString& systemText);
    int code() const { return code_; }

private:
    int code_;
};

// A file that cannot be opened, read or written.
class FileError : public RtlError {
public:
    using RtlError::RtlError;
};

}  // namespace plat
