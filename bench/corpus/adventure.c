/* A tiny text adventure: rooms with exits, verbs with handlers, a state
   machine for the player, messages in tables. */
#define KEYS (*(volatile unsigned char *)0xFE00)
#define SCREEN (*(volatile unsigned char *)0xFE01)

/* Each exit is an index into rooms, in the order of directions. */
struct room {
  const char *name;
  const char *description;
  unsigned char exits[4];  /* north, east, south, west; 255 = none */
};

/* Passages run both ways: Hall's north is 1 (Library) and Library's south is 0 (Hall). Reordering
   the rooms means renumbering the exits and the room tests in verb_take. */
static const struct room rooms[] = {
  {"Hall", "A long hall with a stone floor.", {1, 2, 255, 255}},
  {"Library", "Shelves of old books line the walls.", {255, 3, 0, 255}},
  {"Kitchen", "A cold kitchen; the stove is out.", {3, 255, 255, 0}},
  {"Garden", "Rain falls on a tangled garden.", {255, 255, 2, 1}},
};

static const char *const directions[] = {"north", "east", "south", "west"};

static const unsigned char light_table[] = {
  0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF, 0x7F, 0x3F, 0x1F,
  0x0F, 0x07, 0x03, 0x01
};

/* Index into rooms; starting at zero puts the player in the Hall. */
static unsigned char here;
/* A bit set: 1 is the book, 2 the knife. */
static unsigned char carrying;
static unsigned char moves;
static unsigned char state;
/* Eleven letters and the terminator that obey adds; the length test in main keeps to this. */
static char word[12];
static unsigned char length;

static void out(char c) { SCREEN = c; }
static void print(const char *s) { while (*s) out(*s++); }
static void line(const char *s) { print(s); out('\r'); out('\n'); }

/* The loop stops at the first difference or at the end of a, so the final comparison holds only if
   both texts end together: "nor" against "north" compares 0 with 't' and fails. */
static unsigned char same(const char *a, const char *b) {
  while (*a && *a == *b) { a++; b++; }
  return *a == *b;
}

static void look(void) {
  unsigned char d;
  line(rooms[here].name);
  line(rooms[here].description);
  print("Exits:");
  for (d = 0; d < 4; d++) {
    if (rooms[here].exits[d] != 255) { out(' '); print(directions[d]); }
  }
  out('\r'); out('\n');
}

/* d must be 0 to 3, since it indexes exits unchecked. A refused direction returns before moves is
   counted. */
static void go(unsigned char d) {
  unsigned char to = rooms[here].exits[d];
  if (to == 255) { line("You cannot go that way."); return; }
  here = to;
  moves++;
  look();
}

static void verb_north(void) { go(0); }
static void verb_east(void) { go(1); }
static void verb_south(void) { go(2); }
static void verb_west(void) { go(3); }
static void verb_look(void) { look(); }
/* An item already taken fails its room's test and falls through to the last message, so nothing is
   taken twice. */
static void verb_take(void) {
  if (here == 1 && !(carrying & 1)) { carrying |= 1; line("You take a book."); }
  else if (here == 2 && !(carrying & 2)) { carrying |= 2; line("You take a knife."); }
  else line("There is nothing here to take.");
}
static void verb_list(void) {
  if (!carrying) { line("You carry nothing."); return; }
  if (carrying & 1) line("a book");
  if (carrying & 2) line("a knife");
}
static void verb_score(void) {
  /* Always two digits: 7 moves prints 07 and 42 prints 42. */
  out('0' + moves / 10 % 10); out('0' + moves % 10); line(" moves.");
}

typedef void (*verb_handler)(void);
static const char *const verb_names[] = {
  "north", "east", "south", "west", "look", "take", "list", "score"
};
/* Runs parallel to verb_names: obey uses the index of the matching name to pick the handler, so
   both tables must change together. */
static const verb_handler verb_handlers[] = {
  verb_north, verb_east, verb_south, verb_west, verb_look, verb_take, verb_list, verb_score
};

static void obey(void) {
  unsigned char v;
  word[length] = 0;
  for (v = 0; v < sizeof verb_handlers / sizeof verb_handlers[0]; v++) {
    if (same(word, verb_names[v])) { verb_handlers[v](); return; }
  }
  line("I do not know that word.");
}

/* The mask keeps the index within the table's 16 entries as moves grows. */
static unsigned char glow(unsigned char t) { return light_table[t & 15]; }

void main(void) {
  char c;
  look();
  for (;;) {
    /* Read once into c because KEYS is volatile: a second read in the tests below could give
       another key. */
    c = KEYS;
    SCREEN = glow(moves);
    switch (state) {
      case 0:  /* waiting for a word */
        /* The first letter is stored here, before the move to state 1. '?' asks for help only
           between words; inside one it just ends the word. */
        if (c >= 'a' && c <= 'z') { length = 0; word[length++] = c; state = 1; }
        else if (c == '?') state = 3;
        break;
      case 1:  /* in a word */
        /* Letters after the eleventh are dropped but still belong to the word. Such a word matches
           no verb, as the longest names have five letters. */
        if (c >= 'a' && c <= 'z') { if (length < 11) word[length++] = c; }
        else state = 2;
        break;
      /* The word is carried out one pass after the character that ended it, and that character is
         not part of it. */
      case 2:  /* end of a word */
        obey();
        state = 0;
        break;
      case 3:  /* help */
        line("Words: north east south west look take list score");
        state = 0;
        break;
      case 4:  /* quit */
        return;
      case 5:
        line("The game is over.");
        state = 4;
        break;
      case 6:
        moves = 0;
        state = 0;
        break;
    }
    if (moves > 99) state = 5;
  }
}
