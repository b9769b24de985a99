#include "platform/apperror.h"

#include <utility>

namespace velmora {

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

QString AppError::boxText() const {
    return QString::number(number_) + QStringLiteral("\r\n") + description_;
}

}  // namespace velmora
