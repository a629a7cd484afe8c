#pragma once

// The peak resident memory of this process so far (VmHWM of /proc/self/status), in MB; 0 where
// the system does not tell it.
double peakRssMb();
