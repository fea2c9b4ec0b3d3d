#pragma once
// Texts from outside (server messages, names, codes) as the screens may lay them out. Qt lays
// out a text whole, and a long run of combining marks on one character is costly for every
// mark (100,000 marks in a label: seconds on the UI thread): a text is cut before a widget or
// a delegate measures it.

#include <QString>

#include "core/json.h"

namespace ui {

// More characters than any message, name or code shows.
inline constexpr qsizetype kMaxShownChars = 500;
// Combining marks kept in a row on one character, as where a reply is read.
inline constexpr int kMaxMarksInARow = json::kMaxMarksInARow;

// `text` with at most `maxChars` characters (a longer text ends in "…") and at most
// kMaxMarksInARow combining marks in a row (the others are left out). Reads no further into
// `text` than it keeps, whatever its length.
QString shownText(const QString &text, qsizetype maxChars = kMaxShownChars);

} // namespace ui
