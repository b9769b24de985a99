// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/apperror.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace velmora {
namespace {

// What an exception caught at a handler's end shows in the error box.
TEST(AppError, FromAnExceptionCaughtAtAHandlersEnd) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* box;
    };
    // The box shows the number, a line break and the description. std::bad_array_new_length
    // derives from std::bad_alloc, so both give error 7; an exception of no known kind becomes
    // error 51 with its what() text in brackets.
    const Case cases[] = {
        {"our own error", [] { throw AppError(53, QStringLiteral("Файл не найден: x")); },
         "53\r\nФайл не найден: x"},
        {"out of memory", [] { throw std::bad_alloc(); }, "7\r\nНедостаточно памяти"},
        {"an array too long", [] { throw std::bad_array_new_length(); },
         "7\r\nНедостаточно памяти"},
        {"any other", [] { throw std::length_error("vector::_M_realloc_insert"); },
         "51\r\nВнутренняя ошибка (vector::_M_realloc_insert)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            FAIL() << "nothing thrown";
        } catch (const std::exception& e) {
            // The handler knows only std::exception, so fromException has to tell the kinds apart
            // by the object's dynamic type; our own error must keep its number and text.
            EXPECT_EQ(AppError::fromException(e).boxText(), QString::fromUtf8(c.box));
        }
    }
}

}  // namespace
}  // namespace velmora
