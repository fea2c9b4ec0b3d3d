#pragma once
// Diagnostic lines of the application, written to standard output.

#include <QString>
#include <functional>

namespace diagnostics {

void line(const QString &text);
// Tests capture the lines here; an empty function restores standard output.
void setSink(std::function<void(const QString &)> sink);

} // namespace diagnostics
