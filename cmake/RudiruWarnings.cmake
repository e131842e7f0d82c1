# Warnings apply to our own code only; third-party headers come in as SYSTEM.
function(rudiru_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()
