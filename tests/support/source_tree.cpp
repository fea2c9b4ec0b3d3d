/*
 * Returns a folder path fixed at compile time.
 */
#include "source_tree.h"

namespace test_support {

// The macro must expand to a quoted string literal.
QString sourceDir() { return QStringLiteral(BREVOLAN_SOURCE_DIR); }

} // namespace test_support
