# The platform services that fuzz_platform.cpp stands in for at link time
# (ld --wrap, by their mangled names), so that vok_main can run in process.
set(vok_fuzz_wraps
  -Wl,--wrap=_Z13platform_exiti
  -Wl,--wrap=_Z11console_outSt17basic_string_viewIcSt11char_traitsIcEE
  -Wl,--wrap=_Z11console_errSt17basic_string_viewIcSt11char_traitsIcEE
  -Wl,--wrap=_Z9get_clockv
  -Wl,--wrap=_Z9cpu_countv)
