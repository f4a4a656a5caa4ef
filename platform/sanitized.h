// Whether the build runs under AddressSanitizer. Sanitized builds give up the pools that would
// hide a use after free from it, and their runs cost some three times as much.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool ADDRESS_SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool ADDRESS_SANITIZED = true;
#else
inline constexpr bool ADDRESS_SANITIZED = false;
#endif
#else
inline constexpr bool ADDRESS_SANITIZED = false;
#endif
