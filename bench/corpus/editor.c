/* A line editor: a buffer of lines, a cursor, keys dispatched by a dense
   switch, and commands found by name in a table. */
#define KEYS (*(volatile unsigned char *)0xFE00)
#define SCREEN (*(volatile unsigned char *)0xFE01)
#define LINES 24
#define WIDTH 40

/* A line ends at its first zero or at WIDTH; one of 40 characters has no zero, so a loop looking
   for the end must test the width as well. */
static char text[LINES][WIDTH];
static unsigned char row, column, top, changed, insert_mode;
static unsigned int keys_seen;

static const char title[] = "Editor 1.2 - press ^H for help";
static const char *const help_lines[] = {
  "^A start of line", "^E end of line", "^B back", "^F forward", "^P previous line",
  "^N next line", "^D delete", "^K kill to end", "^O insert/overwrite", "^S save", "^Q quit"
};

static void emit(char c) { SCREEN = c; }
static void emit_text(const char *s) { while (*s) emit(*s++); }
static void crlf(void) { emit(13); emit(10); }

static void show_line(unsigned char r) {
  unsigned char c;
  for (c = 0; c < WIDTH && text[r][c]; c++) emit(text[r][c]);
  crlf();
}

static void redraw(void) {
  unsigned char r;
  emit(12);
  for (r = top; r < LINES; r++) show_line(r);
}

static unsigned char line_length(unsigned char r) {
  unsigned char c = 0;
  while (c < WIDTH && text[r][c]) c++;
  return c;
}

static void delete_char(void) {
  unsigned char c;
  for (c = column; c < WIDTH - 1; c++) text[row][c] = text[row][c + 1];
  text[row][WIDTH - 1] = 0;
  changed = 1;
}

static void insert_char(char k) {
  unsigned char c;
  if (insert_mode) {
    /* Runs from the right end so that each character is copied before its cell is overwritten; the
       one in the last column is lost. */
    for (c = WIDTH - 1; c > column; c--) text[row][c] = text[row][c - 1];
  }
  text[row][column] = k;
  if (column < WIDTH - 1) column++;
  changed = 1;
}

static void kill_line(void) {
  unsigned char c;
  for (c = column; c < WIDTH; c++) text[row][c] = 0;
  changed = 1;
}

static void help(void) {
  unsigned char i;
  for (i = 0; i < sizeof help_lines / sizeof help_lines[0]; i++) { emit_text(help_lines[i]); crlf(); }
}

/* With a 16-bit unsigned int the shifts rotate sum left by one before each byte is mixed in, so
   order counts: from 0, bytes 1 then 2 give 0, but 2 then 1 give 5. */
static unsigned int checksum(void) {
  unsigned int sum = 0;
  unsigned char r, c;
  for (r = 0; r < LINES; r++)
    for (c = 0; c < WIDTH; c++) sum = (sum << 1 | sum >> 15) ^ (unsigned char)text[r][c];
  return sum;
}

static void save(void) {
  unsigned int sum = checksum();
  emit_text("Saved, checksum ");
  /* Four bits at a time from the top, 1A2Fh as 1, A, 2, F; this first shift has no mask and relies
     on sum being 16 bits wide. */
  emit("0123456789ABCDEF"[sum >> 12]);
  emit("0123456789ABCDEF"[sum >> 8 & 15]);
  emit("0123456789ABCDEF"[sum >> 4 & 15]);
  emit("0123456789ABCDEF"[sum & 15]);
  crlf();
  changed = 0;
}

static unsigned char control(unsigned char k) {
  switch (k) {
    case 1: column = 0; break;
    case 2: if (column) column--; break;
    case 4: delete_char(); break;
    case 5: column = line_length(row); break;
    case 6: if (column < WIDTH - 1) column++; break;
    case 8: help(); break;
    case 11: kill_line(); break;
    case 12: redraw(); break;
    case 14: if (row < LINES - 1) row++; break;
    case 15: insert_mode = !insert_mode; break;
    case 16: if (row) row--; break;
    /* The warning clears changed, so a second ^Q quits unless an edit in between has set it again. */
    case 17: if (changed) { emit_text("Unsaved changes!"); crlf(); changed = 0; break; } return 1;
    case 19: save(); break;
    case 13: if (row < LINES - 1) { row++; column = 0; } break;
    default: emit(7); break;
  }
  return 0;
}

void main(void) {
  /* Unsigned, so codes from 128 up fail both tests below and are ignored instead of counting as
     negative control codes. */
  unsigned char k;
  emit_text(title);
  crlf();
  insert_mode = 1;
  for (;;) {
    k = KEYS;
    keys_seen++;
    if (k < 32) {
      if (control(k)) return;
    } else if (k < 127) {
      insert_char(k);
    }
  }
}
