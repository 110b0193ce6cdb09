#pragma once
// Some floors are built twice from the same sources, once for each flavour, and a few headers
// mean different things in each: their hooks are empty in the default flavour and trace in the
// tracing one. A target names its flavour by linking tolm_flavour (TOLM_TRACE=0) or
// tolm_flavour_trace (TOLM_TRACE=1). One that names neither stops here; one that names both
// stops at the macro's redefinition, so two meanings of one header never meet in one program.
#if !defined(TOLM_TRACE) || (TOLM_TRACE != 0 && TOLM_TRACE != 1)
#error "TOLM_TRACE must be 0 or 1: link the target to tolm_flavour or tolm_flavour_trace (trace/CMakeLists.txt)"
#endif
