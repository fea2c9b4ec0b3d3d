#pragma once
// Whether this program runs under the address sanitizer. Asked of the runtime, not of the
// compiler: the tests' own code is compiled alike in the test and the sanitizer build (the
// compiler cache serves one build's objects to the other), and only the sanitizer build links
// the runtime.

extern "C" void __asan_init() __attribute__((weak));

inline bool addressSanitized() { return &__asan_init != nullptr; }
