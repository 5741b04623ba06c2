#pragma once
// Time and memory of the measured processes, read from /proc: when this process started, and the
// proportional set size (PSS) of this process and the WebKit processes below it.
namespace varnel::bench {

// Wall-clock time in milliseconds since the epoch.
double epoch_ms();

// When this process started, in epoch milliseconds.
double process_start_ms();

// PSS in kB of this process and its WebKit descendants (web and network processes), leaving out
// other children such as the AI runtime.
long pss_kb();

}  // namespace varnel::bench
