# Warnings for our own targets only; third-party headers come in as SYSTEM.
add_library(grandisor_warnings INTERFACE)
target_compile_options(grandisor_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(GRANDISOR_WERROR)
  target_compile_options(grandisor_warnings INTERFACE -Werror)
endif()

option(GRANDISOR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(GRANDISOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

option(GRANDISOR_TSAN "Build with ThreadSanitizer" OFF)
if(GRANDISOR_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
