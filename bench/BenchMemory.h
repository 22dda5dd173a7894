// Resident memory of the benchmark process, read from /proc/self.
#pragma once

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:", "RssAnon:"); 0 when unreadable.
long StatusKb(const char* field);
// Starts the peak ("VmHWM:") again from the current size.
void ResetPeakMemory();
