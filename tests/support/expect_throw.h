// Expects a statement to raise exactly the exception class with the
// system's text.
#pragma once

#include <gtest/gtest.h>

#include <string>

// EXPECT_THROW_TEXT(run.Decode(), zip::EFatalUnzipError, "Premature end of file reached");
#define EXPECT_THROW_TEXT(statement, ExceptionType, text)                         \
  do {                                                                            \
    try {                                                                         \
      statement;                                                                  \
      ADD_FAILURE() << #statement " raised nothing";                              \
    } catch (const ExceptionType& thrown) {                                       \
      EXPECT_EQ(std::string(thrown.what()), std::string(text)) << #ExceptionType; \
    }                                                                             \
  } while (false)
