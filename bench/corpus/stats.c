/* Statistics over samples read from a port: sorting, integer square roots,
   a sine table, histograms, and output through a formatter. */
#define PORT (*(volatile unsigned char *)0xFE02)
#define SCREEN (*(volatile unsigned char *)0xFE01)
#define SAMPLES 64

static unsigned int sample[SAMPLES];
static unsigned char histogram[16];
static long total;

static const unsigned char sine[64] = {
  128, 140, 152, 165, 176, 188, 198, 208, 218, 226, 234, 240, 245, 250, 253, 254,
  255, 254, 253, 250, 245, 240, 234, 226, 218, 208, 198, 188, 176, 165, 152, 140,
  128, 115, 103, 90, 79, 67, 57, 47, 37, 29, 21, 15, 10, 5, 2, 1,
  0, 1, 2, 5, 10, 15, 21, 29, 37, 47, 57, 67, 79, 90, 103, 115
};

static const unsigned int powers[] = {10000, 1000, 100, 10, 1};

static const char *const labels[] = {"count", "minimum", "maximum", "mean", "median", "root"};

static void put(char c) { SCREEN = c; }
static void puts_(const char *s) { while (*s) put(*s++); }

static void put_unsigned(unsigned int v) {
  unsigned char i, started = 0;
  for (i = 0; i < 5; i++) {
    unsigned char d = 0;
    while (v >= powers[i]) { v -= powers[i]; d++; }
    /* Leading zeros are skipped, zeros after a digit are kept, and the last place always prints:
       205 gives 2, 0, 5 and 0 gives 0. */
    if (d || started || i == 4) { put('0' + d); started = 1; }
  }
}

static void report(unsigned char which, unsigned int value) {
  puts_(labels[which]);
  puts_(": ");
  put_unsigned(value);
  put('\r'); put('\n');
}

static void sort(void) {
  unsigned char i, j;
  for (i = 1; i < SAMPLES; i++) {
    unsigned int v = sample[i];
    j = i;
    while (j && sample[j - 1] > v) { sample[j] = sample[j - 1]; j--; }
    sample[j] = v;
  }
}

/* Finds the square root rounded down, one result bit per step from the top: for 10, bit 4 leaves n
   = 6 and r = 4, then bit 1 leaves n = 1 and r = 3. */
static unsigned int root(unsigned long n) {
  unsigned long bit = 1UL << 30, r = 0;
  while (bit > n) bit >>= 2;
  while (bit) {
    if (n >= r + bit) { n -= r + bit; r = (r >> 1) + bit; }
    else r >>= 1;
    bit >>= 2;
  }
  return (unsigned int)r;
}

static unsigned char bucket(unsigned int v) {
  unsigned char b = v >> 12;
  return b;
}

static void bars(void) {
  unsigned char b, n;
  for (b = 0; b < 16; b++) {
    put("0123456789ABCDEF"[b]);
    put(' ');
    for (n = 0; n < histogram[b]; n++) put('#');
    put('\r'); put('\n');
  }
}

/* High byte from step t, low byte from a quarter of the table ahead: t = 0 gives 128 * 256 + 255 =
   33023. */
static unsigned int wave(unsigned char t) {
  return (unsigned int)sine[t & 63] * 256u + sine[(t + 16) & 63];
}

void main(void) {
  unsigned char i;
  long square = 0;
  total = 0;
  for (i = 0; i < SAMPLES; i++) {
    unsigned int v = PORT * 256u + PORT;
    v ^= wave(i);
    sample[i] = v;
    total += v;
    /* Only the high bytes are squared, so 64 samples sum to at most 64 * 255 * 255 = 4161600, well
       within a long. */
    square += (long)(v >> 8) * (v >> 8);
    histogram[bucket(v)]++;
  }
  /* Minimum, maximum and median are read by position, so the sort must come first. */
  sort();
  report(0, SAMPLES);
  report(1, sample[0]);
  report(2, sample[SAMPLES - 1]);
  report(3, (unsigned int)(total / SAMPLES));
  /* With 64 samples this is the upper of the two middle ones. */
  report(4, sample[SAMPLES / 2]);
  report(5, root(square));
  bars();
}
