// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/messageboxes.h"

#include "platform/apperror.h"
#include "platform/linebreaks.h"
#include "platform/numbers.h"

#include <iostream>
#include <utility>

namespace velmora {

namespace {

// "раз" after a count: 1, 21 раз; 2-4, 22 раза; 5, 11-14 раз.
QString timesText(int n) {
    return QString::number(n) +
           (russianPluralForm(n) == 1 ? QStringLiteral(" раза") : QStringLiteral(" раз"));
}

void showOne(MessageBoxes& boxes, const QString& text) {
    boxes.show(text, QStringLiteral("Error"), MsgIcon::Critical, MsgButtons::Ok);
}

}  // namespace

void showErrorBox(MessageBoxes& boxes, const AppError& error) {
    // Reached from inside the event loop of a box that an outer call is still showing. This call
    // only records the failure and returns; the outer call lists it once its box closes.
    if (boxes.errorBoxOpen_) {
        std::cerr << "velmora: " << error.number() << ": " << error.description().toStdString()
                  << std::endl;
        for (MessageBoxes::Meanwhile& m : boxes.meanwhile_) {
            // Both must match: the same number with another description gets an entry of its own,
            // at the end.
            if (m.number == error.number() && m.description == error.description()) {
                ++m.times;
                return;
            }
        }
        boxes.meanwhile_.push_back({error.number(), error.description(), 1});
        return;
    }
    // The box marks itself open for as long as it waits, however it ends.
    auto showMarked = [&boxes](const QString& text) {
        boxes.errorBoxOpen_ = true;
        try {
            showOne(boxes, text);
        } catch (...) {
            // Were the flag left set, every later failure would be kept and no box would open
            // again. Failures kept while a first box threw stay in the list and follow the next
            // error's box.
            boxes.errorBoxOpen_ = false;
            throw;
        }
        boxes.errorBoxOpen_ = false;
    };
    showMarked(error.boxText());
    while (!boxes.meanwhile_.empty()) {
        // Emptied before the next box opens, so failures during that box start a new list, counted
        // from 1, and the loop goes round again. If the box throws, the entries taken here are
        // lost.
        const std::vector<MessageBoxes::Meanwhile> kept = std::move(boxes.meanwhile_);
        boxes.meanwhile_.clear();
        QString text = QStringLiteral("Пока было открыто сообщение об ошибке, случилось ещё:");
        // An entry with number 7, description "disk" and times 2 gives the line "7 disk — 2 раза".
        for (const MessageBoxes::Meanwhile& m : kept)
            text += ProgramLineBreak + QString::number(m.number) + QLatin1Char(' ') +
                    m.description + QStringLiteral(" — ") + timesText(m.times);
        showMarked(text);
    }
}

}  // namespace velmora
