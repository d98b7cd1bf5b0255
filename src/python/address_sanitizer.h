#pragma once

// DUVO_ADDRESS_SANITIZER is defined in builds with AddressSanitizer (GCC names it one way, clang
// another). Its red zones make every stack frame several times larger, and every check slower:
// the limits on recursion and the lengths of long test runs take it into account.
#if defined(__SANITIZE_ADDRESS__)
#define DUVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUVO_ADDRESS_SANITIZER 1
#endif
#endif
