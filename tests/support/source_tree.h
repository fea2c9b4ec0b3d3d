#pragma once
// The source tree the tests were built from (its assets and sources). It is compiled into one
// file only, so that no other compiler command line names this checkout's folder and the
// compiler cache serves a build of another checkout too.

#include <QString>

namespace test_support {

QString sourceDir();

} // namespace test_support
