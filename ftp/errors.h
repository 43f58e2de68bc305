// The failures of the FTP client. Every one derives from EFtpError, so a
// caller that only needs to know that the transfer failed catches that one.
// Messages never hold the password.
#pragma once

#include <string>

#include "platform/errors.h"

namespace ftp {

class EFtpError : public platform::Exception {
  using Exception::Exception;
};

// The server broke the protocol: a malformed reply, a line, reply or listing
// over its limit.
class EFtpProtocolError : public EFtpError {
  using EFtpError::EFtpError;
};

// The server answered a command with a code the command does not accept.
class EFtpReplyError : public EFtpError {
 public:
  EFtpReplyError(const std::string& message, int code) : EFtpError(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// No connection could be made, or the connection broke (a read or write
// that moved no byte within the read timeout included).
class EFtpConnectionError : public EFtpError {
  using EFtpError::EFtpError;
};

// A connection that requires TLS could not have it: the server refuses
// AUTH TLS, a handshake or a certificate check failed, the CA file cannot be
// read. The message names the check.
class EFtpTlsError : public EFtpError {
  using EFtpError::EFtpError;
};

// The transfer was stopped from outside (the client was shut down, or its
// owner's stop came between two steps). One text for every stop.
class EFtpStopped : public EFtpError {
 public:
  EFtpStopped() : EFtpError("the transfer was stopped") {}
};

// A command that would carry a control byte onto the control connection: a
// line break in it would let the text after it run as a command of its
// own. Nothing of it is sent, and the message never holds the text.
class EFtpControlByte : public EFtpError {
  using EFtpError::EFtpError;
};

// A local file could not be read or written.
class EFtpLocalError : public EFtpError {
  using EFtpError::EFtpError;
};

}  // namespace ftp
