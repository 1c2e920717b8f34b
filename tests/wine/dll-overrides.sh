# Sourced by the scripts that start Wine for the tests and benchmarks: the DLL overrides that
# every such session runs with. No Mono or Gecko installer, no ALSA beside PulseAudio, and no menu
# builder: it writes the prefix's programs into the user's desktop menus and costs each session
# start about 0.8 s of CPU. No debugger either: it would wait for a terminal after a crash, so a
# crashing test would hang until CTest's timeout instead of failing.
talvor_wine_dll_overrides="mscoree,mshtml=;winealsa.drv=d;winemenubuilder.exe=d;winedbg.exe=d"
