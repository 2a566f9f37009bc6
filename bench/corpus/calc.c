/* A small reverse-Polish calculator: reads keys from a port, keeps a stack
   of numbers, prints through a character port. */
#define KEYS (*(volatile unsigned char *)0xFE00)
#define SCREEN (*(volatile unsigned char *)0xFE01)

typedef void (*command)(void);

static int stack[16];
static unsigned char depth;
static int accumulator;
/* Tells a typed 0 from no number at all, as accumulator is 0 in both cases. */
static unsigned char entering;

static const char *const messages[] = {
  "Stack empty", "Stack full", "Division by zero", "Unknown key", "Ready", "Overflow"
};

static void put_char(char c) { SCREEN = c; }

static void put_text(const char *s) {
  while (*s) put_char(*s++);
}

static void new_line(void) { put_char('\r'); put_char('\n'); }

static void put_number(int n) {
  char digits[7];
  unsigned char i = 0;
  unsigned int u;
  if (n < 0) { put_char('-'); u = -n; } else u = n;
  /* Digits come out lowest first, 105 as 5, 0, 1, so they are collected and printed backwards;
     testing u after the step lets 0 print as one digit. */
  do { digits[i++] = '0' + u % 10; u /= 10; } while (u);
  while (i) put_char(digits[--i]);
}

static void say(unsigned char m) { put_text(messages[m]); new_line(); }

static unsigned char push(int v) {
  if (depth == 16) { say(1); return 0; }
  stack[depth++] = v;
  return 1;
}

/* When this returns 0 the message is already printed and *v is left as it was, so a caller must
   test the result before using the value. */
static unsigned char pop(int *v) {
  if (!depth) { say(0); return 0; }
  *v = stack[--depth];
  return 1;
}

/* The top of the stack is the right operand: 7 2 - pops b = 2, then a = 7, and pushes 5. */
static void binary(unsigned char op) {
  int a, b;
  if (!pop(&b)) return;
  if (!pop(&a)) return;
  switch (op) {
    case '+': a += b; break;
    case '-': a -= b; break;
    case '*': a *= b; break;
    case '/': if (!b) { say(2); return; } a /= b; break;
    case '%': if (!b) { say(2); return; } a %= b; break;
    case '&': a &= b; break;
    case '|': a |= b; break;
    case '^': a ^= b; break;
  }
  push(a);
}

static void cmd_add(void) { binary('+'); }
static void cmd_sub(void) { binary('-'); }
static void cmd_mul(void) { binary('*'); }
static void cmd_div(void) { binary('/'); }
static void cmd_mod(void) { binary('%'); }
static void cmd_and(void) { binary('&'); }
static void cmd_or(void) { binary('|'); }
static void cmd_xor(void) { binary('^'); }
/* On a full stack of 16 the pop makes room for the first push, so only the copy is refused and the
   value stays. */
static void cmd_dup(void) { int v; if (pop(&v)) { push(v); push(v); } }
static void cmd_drop(void) { int v; pop(&v); }
static void cmd_swap(void) { int a, b; if (pop(&b) && pop(&a)) { push(b); push(a); } }
static void cmd_print(void) { int v; if (pop(&v)) { put_number(v); new_line(); push(v); } }
static void cmd_clear(void) { depth = 0; say(4); }
static void cmd_neg(void) { int v; if (pop(&v)) push(-v); }

struct key_command { char key; command run; };

/* dispatch() stops at the entry whose key is 0, so that entry must stay last. */
static const struct key_command commands[] = {
  {'+', cmd_add}, {'-', cmd_sub}, {'*', cmd_mul}, {'/', cmd_div},
  {'%', cmd_mod}, {'&', cmd_and}, {'|', cmd_or}, {'^', cmd_xor},
  {'d', cmd_dup}, {'x', cmd_drop}, {'s', cmd_swap}, {'p', cmd_print},
  {'c', cmd_clear}, {'n', cmd_neg}, {0, 0}
};

static unsigned char class_of(char c) {
  switch (c) {
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': return 1;
    case ' ': return 2;
    case '\r': return 3;
    case 27: return 4;
    default: return 0;
  }
}

static void dispatch(char key) {
  const struct key_command *k;
  for (k = commands; k->key; k++) {
    if (k->key == key) { k->run(); return; }
  }
  say(3);
}

void main(void) {
  char key;
  say(4);
  for (;;) {
    key = KEYS;
    switch (class_of(key)) {
      case 1:
        /* Tested before the multiply, so the largest number built is 3000 * 10 + 9 = 30009, within
           a 16-bit int; above 3000 the number is dropped and this digit starts a new one. */
        if (accumulator > 3000) { say(5); accumulator = 0; }
        accumulator = accumulator * 10 + (key - '0');
        entering = 1;
        break;
      case 2:
      case 3:
        if (entering) { push(accumulator); accumulator = 0; entering = 0; }
        break;
      case 4:
        return;
      default:
        /* A command key also ends a number, so 3 4+ needs no space before the plus. */
        if (entering) { push(accumulator); accumulator = 0; entering = 0; }
        dispatch(key);
        break;
    }
  }
}
