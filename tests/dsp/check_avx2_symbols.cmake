# Fails if the objects of the AVX2 build hold code that could run on a processor without AVX2: a
# function outside their own namespace, which the linker might pick for any caller, or an initialiser.
execute_process(COMMAND ${NM} --defined-only ${OBJECTS} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)

set(avx2_namespace "8Kestrova3DSP4Avx2")
string(REGEX MATCHALL " [TW] [^\n]+" strays "${symbols}")
if(NOT strays MATCHES "${avx2_namespace}")
    message(FATAL_ERROR "These are not the objects of the AVX2 build: ${OBJECTS}")
endif()
list(FILTER strays EXCLUDE REGEX "${avx2_namespace}")

string(REGEX MATCHALL "_GLOBAL__sub_I_[^\n]+" initialisers "${symbols}")
if(strays OR initialisers)
    message(FATAL_ERROR "Compiled for AVX2, but within reach of any processor: ${strays} ${initialisers}")
endif()
