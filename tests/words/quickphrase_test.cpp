// SPDX-License-Identifier: GPL-3.0-or-later
// The quick-add reader as one table: each phrase with the moment it is read
// at (in the tests' zone, Europe/Berlin) and the task it must give, or the
// reason it must be refused with. 26.12.2026 is a Saturday.
#include "words/quickphrase.h"

#include "platform/clockgaps.h"
#include "platform/datetime.h"
#include "tasks/clstask.h"

#include <gtest/gtest.h>

#include <QString>

namespace velmora {
namespace {

// The result is dereferenced unchecked, so each moment in the tables must be a text that
// parseDateText reads. The seconds may be left out or given, as in «26.12.2026 10:00:42».
DateTime at(const char* text) {
    return *parseDateText(QString::fromUtf8(text));
}

// One phrase and all the fields of the task expected from it. The rows are filled by position, so
// a new field belongs at the end with a default, or every row has to change.
struct Reads {
    // The moment the phrase is read at; relative times and the choice between today and a later
    // day are counted from it.
    const char* at;
    const char* phrase;
    // One of the four short names below; it decides which of the other fields carry a value.
    std::int16_t type;
    // Empty for the Weekday and Daily types, which have no day to start from. For From it is the
    // first day the repeat falls on, not the day the phrase was typed.
    const char* date;
    const char* time;
    // Minutes between repeats within a day, 0 for none: «каждые полчаса» is 30 and «каждый час» is
    // 60.
    int every;
    // 1 for Monday to 7 for Sunday, and set only with the Weekday type. Where a phrase gives a
    // date by its weekday name, this stays 0 and the date holds the day found.
    int weekday;
    // Recurrence rule text in the iCalendar form, empty where the type alone says the rhythm. «раз
    // в неделю в понедельник» needs none, while «раз в 2 недели в понедельник» needs INTERVAL=2.
    const char* rule;
    const char* message;
    // The command line exactly as typed after «запустить», with its quotes and variables
    // unexpanded. A task may have a program and no message.
    const char* program = "";
    const char* noteHas = "";  // a piece of the note, "" for no note
};

// Short names for the task types, so that a row reads as one line. They hide nothing of the
// values: the test compares them with the type in the reading.
constexpr std::int16_t Date = TypeOnDate, Weekday = TypeOnWeekday, Daily = TypeDaily,
                       From = TypeFromDate;
// At 10:00 on a Saturday, «в 9» has passed and moves to the next day, while «в 11» is still to
// come today. Many rows turn on this, so another hour here would change their dates.
constexpr const char* Sat = "26.12.2026 10:00";

// A row's place in the table is part of its test name, so a row put in the middle renames those
// after it. Minutes are counted as real time: 1234567 minutes are 857 days, 8 hours and 7 minutes.
// From 26.12.2026 10:00 that leads to 01.05.2029 18:07 by winter time, which the clock shows as
// 19:07 in summer. Seconds are dropped: half an hour from 10:00:42 is 10:30. A row without a note
// piece also claims that the reader gives no note.
const Reads reads[] = {
    // Relative: across midnight, month and year ends.
    {Sat, "через 15 минут позвонить маме", Date, "26.12.2026", "10:15", 0, 0, "", "позвонить маме"},
    {"26.12.2026 10:00:42", "через полчаса чай", Date, "26.12.2026", "10:30", 0, 0, "", "чай"},
    {Sat, "через час чай", Date, "26.12.2026", "11:00", 0, 0, "", "чай"},
    {Sat, "через 2 часа 30 минут чай", Date, "26.12.2026", "12:30", 0, 0, "", "чай"},
    {Sat, "через 1 час и 15 минут чай", Date, "26.12.2026", "11:15", 0, 0, "", "чай"},
    {Sat, "через полтора часа чай", Date, "26.12.2026", "11:30", 0, 0, "", "чай"},
    {Sat, "через пять минут чай", Date, "26.12.2026", "10:05", 0, 0, "", "чай"},
    {Sat, "через сорок пять минут чай", Date, "26.12.2026", "10:45", 0, 0, "", "чай"},
    {"31.12.2026 23:00", "через 90 минут салют", Date, "01.01.2027", "00:30", 0, 0, "", "салют"},
    {Sat, "через 3 дня чай", Date, "29.12.2026", "10:00", 0, 0, "", "чай"},
    {Sat, "через 3 дня в 8 чай", Date, "29.12.2026", "08:00", 0, 0, "", "чай"},
    {Sat, "через неделю чай", Date, "02.01.2027", "10:00", 0, 0, "", "чай"},
    {"31.01.2027 10:00", "через месяц отчёт", Date, "28.02.2027", "10:00", 0, 0, "", "отчёт", "",
     "нет 31-го"},
    // Spring change, 29.03.2026 02:00 -> 03:00: real minutes, and a time that never shows.
    {"29.03.2026 01:30", "через 60 минут x", Date, "29.03.2026", "03:30", 0, 0, "", "x", "",
     "03:30"},
    // From 01:00 the hour ends exactly where the clock jumps: at 03:00, never at
    // 02:00, which does not exist; a minute less is still before the change.
    {"29.03.2026 01:00", "через 60 минут x", Date, "29.03.2026", "03:00", 0, 0, "", "x", "",
     "по часам это 29.03.2026 03:00"},
    {"29.03.2026 01:00", "через час x", Date, "29.03.2026", "03:00", 0, 0, "", "x", "",
     "по часам это 29.03.2026 03:00"},
    {"29.03.2026 01:00", "через 59 минут x", Date, "29.03.2026", "01:59", 0, 0, "", "x"},
    {"28.03.2026 10:00", "завтра в 2:30 x", Date, "29.03.2026", "02:30", 0, 0, "", "x", "",
     "придёт в 03:00"},
    // Real minutes over a long way: both clock changes of a year cancel out;
    // seven digits are the number they say.
    {"14.01.2027 11:00", "через 525600 минут x", Date, "14.01.2028", "11:00", 0, 0, "", "x"},
    {"25.10.2026 01:30", "через 120 минут x", Date, "25.10.2026", "02:30", 0, 0, "", "x", "",
     "назад: по часам это 25.10.2026 02:30"},
    {Sat, "через 1234567 минут чай", Date, "01.05.2029", "19:07", 0, 0, "", "чай", "",
     "вперёд: по часам это 01.05.2029 19:07"},
    // Days and «в 9» before and after 09:00.
    {"26.12.2026 08:59", "в 9 зарядка", Date, "26.12.2026", "09:00", 0, 0, "", "зарядка"},
    {"26.12.2026 09:00:30", "в 9 зарядка", Date, "27.12.2026", "09:00", 0, 0, "", "зарядка", "",
     "завтра, 27.12.2026"},
    {"31.01.2027 10:00", "в 9 зарядка", Date, "01.02.2027", "09:00", 0, 0, "", "зарядка", "",
     "завтра"},
    {Sat, "сегодня в 18 кино", Date, "26.12.2026", "18:00", 0, 0, "", "кино"},
    {Sat, "завтра в 9:30 врач", Date, "27.12.2026", "09:30", 0, 0, "", "врач"},
    {Sat, "послезавтра в 9 врач", Date, "28.12.2026", "09:00", 0, 0, "", "врач"},
    {Sat, "25 декабря в 10 ёлка", Date, "25.12.2027", "10:00", 0, 0, "", "ёлка", "",
     "уже прошло: 25.12.2027"},
    {Sat, "27.12 в 10 ёлка", Date, "27.12.2026", "10:00", 0, 0, "", "ёлка"},
    {Sat, "25.12.2027 в 10 ёлка", Date, "25.12.2027", "10:00", 0, 0, "", "ёлка"},
    {Sat, "1 января в 0:00 Новый год", Date, "01.01.2027", "00:00", 0, 0, "", "Новый год"},
    {Sat, "29 февраля в 9 x", Date, "29.02.2028", "09:00", 0, 0, "", "x", "", "29.02.2028"},
    // Weekday names in every case form; on the same weekday, today or in a week.
    {Sat, "в понедельник в 9 x", Date, "28.12.2026", "09:00", 0, 0, "", "x"},
    {Sat, "во вторник в 9 x", Date, "29.12.2026", "09:00", 0, 0, "", "x"},
    {Sat, "в среду в 9 x", Date, "30.12.2026", "09:00", 0, 0, "", "x"},
    {Sat, "четверг 9:00 x", Date, "31.12.2026", "09:00", 0, 0, "", "x"},
    {Sat, "в пятницу в 9 x", Date, "01.01.2027", "09:00", 0, 0, "", "x"},
    {Sat, "в субботу в 11 x", Date, "26.12.2026", "11:00", 0, 0, "", "x", "", "сегодня"},
    {Sat, "в субботу в 9 x", Date, "02.01.2027", "09:00", 0, 0, "", "x", "",
     "сегодня суббота, но 09:00 уже прошло: через неделю"},
    {"30.12.2026 10:00", "в среду в 9 x", Date, "06.01.2027", "09:00", 0, 0, "", "x", "",
     "сегодня среда, но"},
    // This week's and next week's (weeks begin on Monday).
    {Sat, "в эту субботу в 11 уборка", Date, "26.12.2026", "11:00", 0, 0, "", "уборка"},
    {Sat, "в следующую субботу в 10 уборка", Date, "02.01.2027", "10:00", 0, 0, "", "уборка", "",
     "«в следующую субботу» — на следующей неделе, 02.01.2027"},
    {"28.12.2026 10:00", "в эту пятницу в 10 x", Date, "01.01.2027", "10:00", 0, 0, "", "x"},
    {"28.12.2026 10:00", "в следующую пятницу в 10 x", Date, "08.01.2027", "10:00", 0, 0, "", "x",
     "", "08.01.2027"},
    {"28.12.2026 10:00", "в следующий понедельник в 10 x", Date, "04.01.2027", "10:00", 0, 0, "",
     "x", "", "04.01.2027"},
    {Sat, "в воскресенье в 9 x", Date, "27.12.2026", "09:00", 0, 0, "", "x"},
    {Sat, "по понедельникам в 9 x", Weekday, "", "09:00", 0, 1, "", "x"},
    {Sat, "каждый вторник в 9 x", Weekday, "", "09:00", 0, 2, "", "x"},
    {Sat, "каждую среду в 9 x", Weekday, "", "09:00", 0, 3, "", "x"},
    {Sat, "по четвергам в 9 x", Weekday, "", "09:00", 0, 4, "", "x"},
    {Sat, "каждую пятницу в 9 x", Weekday, "", "09:00", 0, 5, "", "x"},
    {Sat, "по субботам в 9 x", Weekday, "", "09:00", 0, 6, "", "x"},
    {Sat, "каждое воскресенье в 9 x", Weekday, "", "09:00", 0, 7, "", "x"},
    {Sat, "ПН в 9 x", Date, "28.12.2026", "09:00", 0, 0, "", "x"},
    {Sat, "со среды каждый день в 9 x", From, "30.12.2026", "09:00", 0, 0, "", "x"},
    {Sat, "каждый день в 9 до пятницы x", From, "27.12.2026", "09:00", 0, 0,
     "FREQ=DAILY;UNTIL=20270101T235959", "x"},
    // Times.
    {Sat, "в 9:30 x", Date, "27.12.2026", "09:30", 0, 0, "", "x", "", "завтра"},
    {Sat, "в 21.15 новости", Date, "26.12.2026", "21:15", 0, 0, "", "новости"},
    {Sat, "в 9 утра x", Date, "27.12.2026", "09:00", 0, 0, "", "x", "", "завтра"},
    {Sat, "в 7 вечера x", Date, "26.12.2026", "19:00", 0, 0, "", "x"},
    {Sat, "в 2 дня x", Date, "26.12.2026", "14:00", 0, 0, "", "x"},
    {Sat, "в 3 ночи x", Date, "27.12.2026", "03:00", 0, 0, "", "x", "", "завтра"},
    {Sat, "в полдень обед", Date, "26.12.2026", "12:00", 0, 0, "", "обед"},
    {"31.12.2026 22:00", "в полночь с Новым годом!", Date, "01.01.2027", "00:00", 0, 0, "",
     "с Новым годом!", "", "начало суток 01.01.2027"},
    {Sat, "в девять x", Date, "27.12.2026", "09:00", 0, 0, "", "x", "", "завтра"},
    {Sat, "в девятнадцать пятнадцать x", Date, "26.12.2026", "19:15", 0, 0, "", "x"},
    {Sat, "в 11 часов 5 минут x", Date, "26.12.2026", "11:05", 0, 0, "", "x"},
    {Sat, "в двадцать три сорок пять x", Date, "26.12.2026", "23:45", 0, 0, "", "x"},
    // Repeats: the existing types where they say it exactly, else a rule.
    {Sat, "каждый вечер в 9 чай", Daily, "", "21:00", 0, 0, "", "чай"},
    {Sat, "каждое утро в 7 зарядка", Daily, "", "07:00", 0, 0, "", "зарядка"},
    {Sat, "каждый вечер в 21:30 чай", Daily, "", "21:30", 0, 0, "", "чай"},
    {Sat, "каждую ночь в 3 бэкап", Daily, "", "03:00", 0, 0, "", "бэкап"},
    {Sat, "каждый будний день в 8 подъём", From, "28.12.2026", "08:00", 0, 0,
     "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "подъём"},
    {Sat, "каждые выходные в 10 рынок", From, "27.12.2026", "10:00", 0, 0,
     "FREQ=WEEKLY;BYDAY=SA,SU", "рынок"},
    {Sat, "раз в неделю в понедельник в 10 планёрка", Weekday, "", "10:00", 0, 1, "", "планёрка"},
    {Sat, "раз в 2 недели в понедельник в 10 планёрка", From, "28.12.2026", "10:00", 0, 0,
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO", "планёрка"},
    {Sat, "раз в месяц 5 числа в 10 x", From, "05.01.2027", "10:00", 0, 0,
     "FREQ=MONTHLY;BYMONTHDAY=5", "x"},
    {Sat, "раз в день в 9 x", Daily, "", "09:00", 0, 0, "", "x"},
    {Sat, "в последнюю пятницу месяца в 18 отчёт", From, "29.01.2027", "18:00", 0, 0,
     "FREQ=MONTHLY;BYDAY=-1FR", "отчёт"},
    {Sat, "во второй вторник месяца в 15 совет", From, "12.01.2027", "15:00", 0, 0,
     "FREQ=MONTHLY;BYDAY=2TU", "совет"},
    {Sat, "каждый день в 9 x", Daily, "", "09:00", 0, 0, "", "x"},
    {Sat, "ежедневно в 9 x", Daily, "", "09:00", 0, 0, "", "x"},
    {Sat, "каждый день с 9 каждые 30 минут x", Daily, "", "09:00", 30, 0, "", "x"},
    {Sat, "каждую неделю в 9 x", Weekday, "", "09:00", 0, 6, "", "x"},
    {Sat, "каждые 15 минут пить воду", From, "26.12.2026", "10:00", 15, 0, "", "пить воду"},
    {Sat, "каждый час x", From, "26.12.2026", "10:00", 60, 0, "", "x"},
    {Sat, "завтра с 9 каждые полчаса x", Date, "27.12.2026", "09:00", 30, 0, "", "x"},
    {Sat, "по будням в 8 x", From, "28.12.2026", "08:00", 0, 0, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
     "x"},
    {Sat, "по выходным в 10 x", From, "27.12.2026", "10:00", 0, 0, "FREQ=WEEKLY;BYDAY=SA,SU", "x"},
    {Sat, "по выходным в 11 x", From, "26.12.2026", "11:00", 0, 0, "FREQ=WEEKLY;BYDAY=SA,SU", "x"},
    {Sat, "по будням каждые 30 минут с 9 x", From, "28.12.2026", "09:00", 30, 0,
     "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "x"},
    {Sat, "по понедельникам и средам в 19 x", From, "28.12.2026", "19:00", 0, 0,
     "FREQ=WEEKLY;BYDAY=MO,WE", "x"},
    {Sat, "каждые 2 недели по понедельникам в 10 планёрка", From, "28.12.2026", "10:00", 0, 0,
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO", "планёрка"},
    {Sat, "каждые 3 дня в 9 x", From, "27.12.2026", "09:00", 0, 0, "FREQ=DAILY;INTERVAL=3", "x"},
    {Sat, "каждый месяц 1 числа в 10 аренда", From, "01.01.2027", "10:00", 0, 0,
     "FREQ=MONTHLY;BYMONTHDAY=1", "аренда"},
    {Sat, "1 числа каждого месяца в 10 аренда", From, "01.01.2027", "10:00", 0, 0,
     "FREQ=MONTHLY;BYMONTHDAY=1", "аренда"},
    {"31.12.2026 19:00", "в последний день месяца в 18 счётчики", From, "31.01.2027", "18:00", 0, 0,
     "FREQ=MONTHLY;BYMONTHDAY=-1", "счётчики"},
    {"01.02.2027 10:00", "каждый месяц 31 числа в 9 x", From, "31.03.2027", "09:00", 0, 0,
     "FREQ=MONTHLY;BYMONTHDAY=31", "x", "", "нет 31-го"},
    {Sat, "каждый год 8 марта в 9 поздравить маму", From, "08.03.2027", "09:00", 0, 0,
     "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8", "поздравить маму"},
    {Sat, "каждый второй вторник в 15 совет", From, "12.01.2027", "15:00", 0, 0,
     "FREQ=MONTHLY;BYDAY=2TU", "совет"},
    {Sat, "каждую последнюю пятницу месяца в 15 x", From, "29.01.2027", "15:00", 0, 0,
     "FREQ=MONTHLY;BYDAY=-1FR", "x"},
    {Sat, "каждый четверг в 18 курс до 30 мая", From, "31.12.2026", "18:00", 0, 0,
     "FREQ=WEEKLY;BYDAY=TH;UNTIL=20270530T235959", "курс"},
    {Sat, "каждый четверг в 18 курс 10 раз", From, "31.12.2026", "18:00", 0, 0,
     "FREQ=WEEKLY;BYDAY=TH;COUNT=10", "курс"},
    // The message as typed, wherever the schedule stands; the program after «запустить».
    {Sat, "Позвонить Маме, завтра в 9: не забыть!", Date, "27.12.2026", "09:00", 0, 0, "",
     "Позвонить Маме не забыть!"},
    {Sat, "Завтра в 9:30 — Врач (кабинет 5).", Date, "27.12.2026", "09:30", 0, 0, "",
     "Врач (кабинет 5)."},
    {Sat, "хокку завтра в 9", Date, "27.12.2026", "09:00", 0, 0, "", "хокку"},
    // What is quoted is message, whatever words it has.
    {Sat, "завтра в 9 \"в 10 встреча\"", Date, "27.12.2026", "09:00", 0, 0, "", "в 10 встреча"},
    {Sat, "завтра в 9 прочитать «Войну и мир в 10 томах»", Date, "27.12.2026", "09:00", 0, 0, "",
     "прочитать «Войну и мир в 10 томах»"},
    {Sat, "«каждый день запустить» завтра в 9", Date, "27.12.2026", "09:00", 0, 0, "",
     "каждый день запустить"},
    {Sat, "завтра в 9 запустить notify-send \"Привет, мир\" 'в 10 завтра'", Date, "27.12.2026",
     "09:00", 0, 0, "", "", "notify-send \"Привет, мир\" 'в 10 завтра'"},
    {Sat, "Бэкап в 23 запустить ~/bin/backup --to \"$HOME/Копии\"", Date, "26.12.2026", "23:00", 0,
     0, "", "Бэкап", "~/bin/backup --to \"$HOME/Копии\""},
};

// A row's name for the test's output and --gtest_filter: its number and its
// phrase in Latin letters («завтра в 9 врач» → 12_zavtra_v_9_vrach).
std::string rowName(std::size_t index, const char* phrase) {
    // One entry for each of the 32 letters from а to я, in Unicode order, since the letter's
    // distance from а is the index. The hard and soft signs have empty entries. The letter ё lies
    // outside that range and is handled on its own.
    static const char* const latin[] = {"a", "b",  "v",  "g",   "d", "e", "zh", "z", "i",  "j", "k",
                                        "l", "m",  "n",  "o",   "p", "r", "s",  "t", "u",  "f", "h",
                                        "c", "ch", "sh", "sch", "",  "y", "",   "e", "yu", "ya"};
    // Test names must be unique within a suite, and the number sees to that even where two phrases
    // come out alike. It also gives the name a digit at its start, at which the loop that strips
    // trailing underscores stops.
    std::string name = std::to_string(index);
    // Starts as true so that the first letter is set off from the number by an underscore, while
    // spaces before it add none.
    bool blank = true;
    // Lower case first, because the ranges below cover only small letters: «ПН» becomes pn.
    for (const QChar ch : QString::fromUtf8(phrase).toLower()) {
        std::string piece;
        if (ch >= QChar(u'а') && ch <= QChar(u'я'))
            piece = latin[ch.unicode() - u'а'];
        else if (ch == QChar(u'ё'))
            piece = "e";
        else if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
                 (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
            piece = std::string(1, ch.toLatin1());
        // Whatever has no Latin piece ends up here: spaces, punctuation, and also the hard and
        // soft signs. So «понедельник» becomes ponedel_nik.
        if (piece.empty()) {
            // A run of such characters gives a single underscore: the comma and the space in
            // «Маме, завтра» are one gap.
            if (!blank) name += '_';
            blank = true;
            continue;
        }
        // Acts only before the first piece, right after the number; later gaps have already
        // written their underscore.
        if (blank && name.back() != '_') name += '_';
        name += piece;
        blank = false;
    }
    while (name.back() == '_') name.pop_back();
    // A phrase with no letters or digits leaves just its number, which is still a valid name: the
    // empty phrase and the one of three spaces in the refusal table become 7 and 8.
    return name;
}

// The parameter is the row's index, not the row, so the test and the name generator look up the
// same entry and the name can carry its number.
class QuickPhraseReads : public ::testing::TestWithParam<std::size_t> {};

// Every field is compared, including those a phrase does not mention, so a value set by mistake in
// an unrelated field fails the row too.
TEST_P(QuickPhraseReads, EachFormIntoTheTaskItSays) {
    const Reads& c = reads[GetParam()];
    const QuickReading r = readQuickPhrase(QString::fromUtf8(c.phrase), at(c.at));
    // Fatal, since the task is dereferenced next. The printed reason tells why the phrase was
    // refused.
    ASSERT_TRUE(r.task) << r.reason.toStdString();
    const QuickTask& t = *r.task;
    EXPECT_EQ(t.type, c.type);
    // The reading's text is turned into UTF-8 and compared by content with the row's literal, so
    // this source has to be compiled as UTF-8.
    EXPECT_EQ(t.date.toStdString(), c.date);
    EXPECT_EQ(t.time.toStdString(), c.time);
    EXPECT_EQ(t.every, c.every);
    EXPECT_EQ(t.weekday, c.weekday);
    EXPECT_EQ(t.rule.toStdString(), c.rule);
    EXPECT_EQ(t.message.toStdString(), c.message);
    EXPECT_EQ(t.program.toStdString(), c.program);
    // Looks at the first byte of the piece. A piece has only to occur somewhere in the note, so
    // its wording may change around it; an empty one demands that there be no note at all.
    if (*c.noteHas)
        EXPECT_TRUE(r.note.contains(QString::fromUtf8(c.noteHas))) << r.note.toStdString();
    else
        EXPECT_TRUE(r.note.isEmpty()) << r.note.toStdString();
    // A reading has either a task or a reason: the reason must stay empty even when a note is
    // given.
    EXPECT_TRUE(r.reason.isEmpty());
}

// The range ends before the table's size, so it covers each index, and a row added to the table is
// tested without a change here.
INSTANTIATE_TEST_SUITE_P(Table, QuickPhraseReads,
                         ::testing::Range(std::size_t{0}, std::size(reads)),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                             // The index is looked up again to get the phrase, as gtest hands over
                             // only the parameter.
                             return rowName(row.param, reads[row.param].phrase);
                         });

// A phrase that must not become a task, with a piece of the reason the user is told.
struct Refused {
    const char* at;
    const char* phrase;
    // Mostly the offending words in their quotes, which ties the refusal to the right part of the
    // phrase. Any reason that contains the piece passes.
    const char* reasonHas;
};

// Some rows depend on the calendar. From Saturday 26.12.2026 the first Thursday is 31.12.2026, so
// a course that ends on 30.12.2026 would be over before it began. On Wednesday 30.12.2026 the
// Monday of the same week, 28.12.2026, has passed. Of the two large counts of minutes, 1234567890
// still fits a signed 32-bit number and 99999999999 does not; both must be refused as too far, not
// wrapped round to a near date.
const Refused refused[] = {
    {Sat, "через -5 минут x", "«через -5 минут»"},
    {Sat, "через 0 минут x", "больше нуля"},
    {Sat, "31 февраля в 9 x", "«31 февраля» — такой даты нет"},
    {Sat, "30.02 в 9 x", "«30.02»"},
    {Sat, "в 25:00 x", "«в 25:00» — такого времени нет"},
    {Sat, "в 25 x", "такого часа нет"},
    {Sat, "в 9:60 x", "такого времени нет"},
    {Sat, "", "пустая фраза"},
    {Sat, "   ", "пустая фраза"},
    {Sat, "завтра в 9", "нет сообщения"},
    {Sat, "через 15 минут", "нет сообщения"},
    {Sat, "позвонить маме", "«позвонить маме»"},
    {Sat, "завтра позвонить маме", "не сказано время"},
    {Sat, "сегодня в 9 x", "уже прошло"},
    {Sat, "25.12.2026 в 9 x", "уже прошло"},
    {Sat, "завтра в 9 в 10 x", "дважды сказано время: «в 9» и «в 10»"},
    {Sat, "через 15 минут в 9 x", "не сочетаются"},
    {Sat, "в 12 вечера x", "«в 12 вечера»"},
    {Sat, "каждый день с 9 до 18 x", "«до 18»"},
    {Sat, "завтра в 9 x до 30 мая", "не сказано, как повторять"},
    {Sat, "в 9 запустить", "нет командной строки"},
    {Sat, "в 9 отчёт запустить ls ~ | wc -l", "«|»"},
    {Sat, "в 9 отчёт запустить echo 'открыта", "не закрыта кавычка"},
    {Sat, "каждый четверг в 18 до 30.12.2026 x", "раньше первого раза"},
    {Sat, "через 1234567890 минут чай", "«через 1234567890 минут» — слишком далеко"},
    {Sat, "через 99999999999 минут чай", "слишком далеко"},
    // A start says from when a repeat goes; without one it is not read.
    {Sat, "со среды в 10 отчёт", "«со среды» — но не сказано, как повторять"},
    {Sat, "каждый вечер в 9 утра чай", "не сочетаются «каждый вечер» и «в 9 утра»"},
    {Sat, "каждый вечер в 3 чай", "«каждый вечер» и «в 3» — неясно"},
    {Sat, "каждое утро зарядка", "не сказано время"},
    {"30.12.2026 10:00", "в этот понедельник в 10 x",
     "«этот понедельник» — на этой неделе уже прошло (28.12.2026)"},
};

// Set up like the suite for the phrases that are read, with the index into the refused table as
// its parameter.
class QuickPhraseRefuses : public ::testing::TestWithParam<std::size_t> {};

// Both checks are non-fatal, so a phrase that is wrongly read still shows what reason it came
// with, if there was one.
TEST_P(QuickPhraseRefuses, NamingTheWords) {
    const Refused& c = refused[GetParam()];
    const QuickReading r = readQuickPhrase(QString::fromUtf8(c.phrase), at(c.at));
    EXPECT_FALSE(r.task);
    EXPECT_TRUE(r.reason.contains(QString::fromUtf8(c.reasonHas))) << r.reason.toStdString();
}

// The size is taken from the table itself, as above, so the two cannot drift apart.
INSTANTIATE_TEST_SUITE_P(Table, QuickPhraseRefuses,
                         ::testing::Range(std::size_t{0}, std::size(refused)),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                             // The phrases in this table need not have letters at all; the leading
                             // number keeps their names valid and distinct.
                             return rowName(row.param, refused[row.param].phrase);
                         });

// Checks the sentence that sums up a reading. It is compared whole, unlike notes and reasons, so
// any change in its wording has to be made here as well.
TEST(QuickPhrase, SaysWhatItUnderstood) {
    // Read at the same Saturday as most of the tables. «каждые 2 недели по понедельникам» starts
    // on 28.12.2026, the first Monday after it, and the sentence names that start. The daily and
    // the weekly phrase have no start date, and theirs names none. A program follows the message
    // after a semicolon.
    const struct {
        const char* phrase;
        const char* understood;
    } cases[] = {
        {"через 15 минут позвонить маме", "Один раз, 26.12.2026 10:15: позвонить маме"},
        {"каждые 2 недели по понедельникам в 10 планёрка",
         "Каждые 2 недели по понедельникам, 10:00, с 28.12.2026: планёрка"},
        {"каждый день в 9 зарядка", "Ежедневно, 09:00: зарядка"},
        {"каждую пятницу в 18 отчёт", "Каждую пятницу, 18:00: отчёт"},
        {"каждые 15 минут пить воду", "Каждые 15 мин. с 26.12.2026 10:00: пить воду"},
        {"завтра в 9 отчёт запустить backup --all",
         "Один раз, 27.12.2026 09:00: отчёт; запустить: backup --all"},
    };
    for (const auto& c : cases) {
        // Names the phrase in a failure, since all cases share one test.
        SCOPED_TRACE(c.phrase);
        const QuickReading r = readQuickPhrase(QString::fromUtf8(c.phrase), at(Sat));
        EXPECT_EQ(r.understood.toStdString(), c.understood);
    }
}

}  // namespace
}  // namespace velmora
