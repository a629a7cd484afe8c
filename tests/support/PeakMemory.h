#pragma once

// Memory of this process from /proc/self/status, in MB; 0 where the system does not tell it.

// The peak resident memory so far (VmHWM).
double peakRssMb();
// The resident memory now (VmRSS).
double residentMb();
// Sets the peak resident memory back to the present (so a later peakRssMb() is the peak since).
void resetPeakMemory();
