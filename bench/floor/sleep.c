/* The floor of any idle loop: sleeping 10 ms at a time and nothing else.
   idle_cpu.sh measures the game against it. */
#include <signal.h>
#include <time.h>

static volatile sig_atomic_t stop;
static void on_term(int sig) {
  (void)sig;
  stop = 1;
}

int main(void) {
  signal(SIGTERM, on_term);
  const struct timespec ten_ms = {0, 10 * 1000 * 1000};
  while (!stop) nanosleep(&ten_ms, NULL);
  return 0;
}
