// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/apperror.h"

#include "platform/linebreaks.h"

#include <new>
#include <utility>

namespace velmora {

// Members are initialised in declaration order, so number_ and description_ are set before boxText
// reads them for what_. The UTF-8 text is kept in the object so that the pointer what() returns
// lives as long as the error.
AppError::AppError(std::int32_t number, QString description)
    : number_(number), description_(std::move(description)), what_(boxText().toUtf8()) {}

AppError AppError::overflow() {
    return {errnum::Overflow, QStringLiteral("Переполнение")};
}

AppError AppError::outOfMemory() {
    return {errnum::OutOfMemory, QStringLiteral("Недостаточно памяти")};
}

AppError AppError::indexOutOfRange() {
    return {errnum::IndexOutOfRange, QStringLiteral("Индекс вне допустимого диапазона")};
}

AppError AppError::typeMismatch() {
    return {errnum::TypeMismatch, QStringLiteral("Несоответствие типа")};
}

AppError AppError::missingValue() {
    return {errnum::MissingValue, QStringLiteral("Недопустимое использование пустого значения")};
}

AppError AppError::fromException(const std::exception& e) {
    // This test comes first so that the program's own errors keep their number and text; further
    // down they would turn into 51.
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return *app;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return outOfMemory();
    return {errnum::InternalError, QStringLiteral("Внутренняя ошибка (") +
                                       QString::fromLocal8Bit(e.what()) + QLatin1Char(')')};
}

QString AppError::boxText() const {
    return QString::number(number_) + ProgramLineBreak + description_;
}

}  // namespace velmora
