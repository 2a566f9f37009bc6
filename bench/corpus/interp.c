/* A tiny BASIC-like interpreter: a tokenizer with a keyword table, a line
   store, statements dispatched through a table of handlers, expressions by
   recursive descent, errors by number from a message table. */
#define KEYS (*(volatile unsigned char *)0xFE00)
#define SCREEN (*(volatile unsigned char *)0xFE01)
#define MAXLINES 32
#define LINELEN 40

/* From T_PRINT on the order must match keywords and statements, which are indexed by the distance
   from T_PRINT; T_END must stay 0, as keyword_at() returns it for no match. */
enum token {
  T_END, T_NUMBER, T_VAR, T_PLUS, T_MINUS, T_STAR, T_SLASH, T_LPAREN, T_RPAREN,
  T_EQUAL, T_LESS, T_GREATER, T_COMMA, T_STRING,
  T_PRINT, T_LET, T_IF, T_THEN, T_GOTO, T_GOSUB, T_RETURN, T_FOR, T_TO, T_NEXT,
  T_END_KW, T_LIST, T_RUN, T_NEW, T_REM, T_INPUT, T_POKE, T_CLS
};

/* The first match wins, so a word that begins another must come after it. Nothing has to follow
   the word: PRINTA is read as PRINT and the variable A. */
static const char *const keywords[] = {
  "PRINT", "LET", "IF", "THEN", "GOTO", "GOSUB", "RETURN", "FOR", "TO", "NEXT",
  "END", "LIST", "RUN", "NEW", "REM", "INPUT", "POKE", "CLS"
};

static const char *const errors[] = {
  "Syntax error", "Line not found", "Division by zero", "Out of memory",
  "RETURN without GOSUB", "NEXT without FOR", "Stack overflow", "Type mismatch",
  "Break", "Overflow"
};

struct line { int number; char text[LINELEN]; };
static struct line program[MAXLINES];
static unsigned char lines;
static int vars[26];
static const char *cursor;
static unsigned char token;
static int token_value;
static char token_var;
static unsigned char error;
static int gosub_stack[8];
static unsigned char gosub_depth;
static int for_var[4], for_limit[4], for_line[4];
static unsigned char for_depth;
static unsigned char current;
static unsigned char running;
static char input_line[LINELEN];

static void out(char c) { SCREEN = c; }
static void out_text(const char *s) { while (*s) out(*s++); }
static void out_line(const char *s) { out_text(s); out(13); out(10); }

static void out_number(int n) {
  char buf[7];
  unsigned char i = 0;
  unsigned int u = n < 0 ? -n : n;
  if (n < 0) out('-');
  do { buf[i++] = '0' + u % 10; u /= 10; } while (u);
  while (i) out(buf[--i]);
}

/* Keeps only the first error, since later ones may just follow from it; it is stored one higher so
   that 0 can mean none. */
static void fail(unsigned char e) { if (!error) error = e + 1; }

static unsigned char is_alpha(char c) { return c >= 'A' && c <= 'Z'; }
static unsigned char is_digit(char c) { return c >= '0' && c <= '9'; }

/* Moves cursor past the word only on a match, so on T_END next() can still read the letter as a
   variable. */
static unsigned char keyword_at(void) {
  unsigned char k;
  for (k = 0; k < sizeof keywords / sizeof keywords[0]; k++) {
    const char *p = keywords[k], *q = cursor;
    while (*p && *p == *q) { p++; q++; }
    if (!*p) { cursor = q; return T_PRINT + k; }
  }
  return T_END;
}

static void next(void) {
  char c;
  while (*cursor == ' ') cursor++;
  c = *cursor;
  if (!c) { token = T_END; return; }
  if (is_digit(c)) {
    token_value = 0;
    while (is_digit(*cursor)) token_value = token_value * 10 + (*cursor++ - '0');
    token = T_NUMBER;
    return;
  }
  if (is_alpha(c)) {
    unsigned char k = keyword_at();
    if (k) { token = k; return; }
    token_var = c;
    cursor++;
    token = T_VAR;
    return;
  }
  cursor++;
  switch (c) {
    case '+': token = T_PLUS; break;
    case '-': token = T_MINUS; break;
    case '*': token = T_STAR; break;
    case '/': token = T_SLASH; break;
    case '(': token = T_LPAREN; break;
    case ')': token = T_RPAREN; break;
    case '=': token = T_EQUAL; break;
    case '<': token = T_LESS; break;
    case '>': token = T_GREATER; break;
    case ',': token = T_COMMA; break;
    /* Leaves cursor on the first character of the text; st_print() copies it from there up to the
       closing quote. */
    case '"': token = T_STRING; break;
    default: fail(0); token = T_END; break;
  }
}

static int expression(void);

/* Expects the operand's first token in token and, unless it fails, leaves the one after the
   operand there; term() and expression() keep the same rule. */
static int factor(void) {
  int v = 0;
  switch (token) {
    case T_NUMBER: v = token_value; next(); break;
    case T_VAR: v = vars[token_var - 'A']; next(); break;
    /* Takes just one factor, so -2*3 is (-2)*3 and - -5 is 5. */
    case T_MINUS: next(); v = -factor(); break;
    case T_LPAREN:
      next();
      v = expression();
      if (token != T_RPAREN) fail(0);
      next();
      break;
    default: fail(0); break;
  }
  return v;
}

/* Works left to right, so 20/2*5 gives 50; op is saved because next() overwrites token. */
static int term(void) {
  int v = factor();
  while (token == T_STAR || token == T_SLASH) {
    unsigned char op = token;
    int w;
    next();
    w = factor();
    if (op == T_STAR) v *= w;
    else if (!w) fail(2);
    else v /= w;
  }
  return v;
}

static int expression(void) {
  int v = term();
  while (token == T_PLUS || token == T_MINUS) {
    unsigned char op = token;
    next();
    if (op == T_PLUS) v += term(); else v -= term();
  }
  return v;
}

static int condition(void) {
  int a = expression(), b;
  unsigned char op = token;
  next();
  b = expression();
  switch (op) {
    case T_EQUAL: return a == b;
    case T_LESS: return a < b;
    case T_GREATER: return a > b;
    default: fail(0); return 0;
  }
}

/* A miss also returns 0, a valid index, so only error tells it apart. */
static unsigned char find_line(int number) {
  unsigned char i;
  for (i = 0; i < lines; i++) if (program[i].number == number) return i;
  fail(1);
  return 0;
}

static void st_print(void) {
  while (token != T_END) {
    if (token == T_STRING) {
      while (*cursor && *cursor != '"') out(*cursor++);
      if (*cursor) cursor++;
      next();
    } else {
      out_number(expression());
    }
    if (token == T_COMMA) { out(' '); next(); }
    else break;
  }
  out(13); out(10);
}

static void st_let(void) {
  char v;
  if (token != T_VAR) { fail(0); return; }
  /* Saved first because the expression may name other variables and overwrite token_var. */
  v = token_var;
  next();
  if (token != T_EQUAL) { fail(0); return; }
  next();
  vars[v - 'A'] = expression();
}

/* The loop in st_run() adds 1 after each statement, so the index is set one lower. For line index
   0, current wraps to 255 and the step brings it back to 0. */
static void st_goto(void) { current = find_line(expression()) - 1; }

static void st_if(void) {
  int c = condition();
  if (token != T_THEN) { fail(0); return; }
  next();
  if (c) st_goto();
}

static void st_gosub(void) {
  if (gosub_depth == 8) { fail(6); return; }
  /* Pushed before the jump changes current. st_return() restores this index, and the loop's step
     then goes on with the line after the GOSUB. */
  gosub_stack[gosub_depth++] = current;
  st_goto();
}

static void st_return(void) {
  if (!gosub_depth) { fail(4); return; }
  current = gosub_stack[--gosub_depth];
}

static void st_for(void) {
  char v = token_var;
  st_let();
  if (token != T_TO) { fail(0); return; }
  next();
  if (for_depth == 4) { fail(6); return; }
  for_var[for_depth] = v - 'A';
  for_limit[for_depth] = expression();
  for_line[for_depth] = current;
  for_depth++;
}

static void st_next(void) {
  unsigned char d;
  if (!for_depth) { fail(5); return; }
  d = for_depth - 1;
  /* Goes back to the FOR line itself; the loop's step then moves past it, so the start value is
     not set again. */
  if (++vars[for_var[d]] <= for_limit[d]) current = for_line[d];
  else for_depth--;
}

static void st_end(void) { running = 0; }

static void st_list(void) {
  unsigned char i;
  for (i = 0; i < lines; i++) { out_number(program[i].number); out(' '); out_line(program[i].text); }
}

static void st_new(void) { lines = 0; }
static void st_rem(void) { token = T_END; }

static void st_input(void) {
  unsigned char i = 0;
  char c;
  if (token != T_VAR) { fail(0); return; }
  out('?');
  while ((c = KEYS) != 13 && i < 6) input_line[i++] = c;
  input_line[i] = 0;
  /* The answer is parsed as an expression, so 2*3 is accepted; whatever followed the variable in
     the statement is dropped. */
  cursor = input_line;
  {
    char v = token_var;
    next();
    vars[v - 'A'] = expression();
  }
}

static void st_poke(void) {
  int a = expression();
  if (token != T_COMMA) { fail(0); return; }
  next();
  *(volatile unsigned char *)a = expression();
}

static void st_cls(void) { out(12); }

static void st_run(void);

typedef void (*statement)(void);
/* The zeros stand for THEN and TO, which cannot start a statement; execute() tests for them and
   reports a syntax error. */
static const statement statements[] = {
  st_print, st_let, st_if, 0, st_goto, st_gosub, st_return, st_for, 0, st_next,
  st_end, st_list, st_run, st_new, st_rem, st_input, st_poke, st_cls
};

static void execute(const char *text) {
  cursor = text;
  next();
  if (token >= T_PRINT && token <= T_CLS && statements[token - T_PRINT]) {
    unsigned char t = token;
    next();
    statements[t - T_PRINT]();
  } else if (token == T_VAR) {
    st_let();
  } else if (token != T_END) {
    fail(0);
  }
}

static void report(void) {
  out_text(errors[error - 1]);
  if (running) { out_text(" in "); out_number(program[current].number); }
  out(13); out(10);
  error = 0;
  running = 0;
}

static void st_run(void) {
  running = 1;
  gosub_depth = for_depth = 0;
  for (current = 0; running && current < lines; current++) {
    execute(program[current].text);
    /* Reported here while running is still set, which adds the line number; report() clears error,
       so main() prints nothing more. */
    if (error) { report(); return; }
  }
  running = 0;
}

static void store(int number, const char *text) {
  unsigned char i, j;
  if (lines == MAXLINES) { fail(3); return; }
  for (i = 0; i < lines && program[i].number < number; i++) ;
  /* Moves up from the end so nothing is overwritten: storing 20 between 10 and 30 takes slot 1 and
     30 moves to slot 2. */
  for (j = lines; j > i; j--) program[j] = program[j - 1];
  program[i].number = number;
  for (j = 0; j < LINELEN - 1 && text[j]; j++) program[i].text[j] = text[j];
  program[i].text[j] = 0;
  lines++;
}

void main(void) {
  unsigned char i;
  char c;
  out_line("Tiny BASIC 1.0");
  for (;;) {
    out('>');
    i = 0;
    while ((c = KEYS) != 13) {
      if (c == 8) { if (i) i--; continue; }
      if (i < LINELEN - 1) input_line[i++] = c;
    }
    input_line[i] = 0;
    cursor = input_line;
    next();
    /* A leading number stores the text after it; otherwise execute() starts again from input_line,
       as next() has already moved cursor. */
    if (token == T_NUMBER) store(token_value, cursor);
    else execute(input_line);
    if (error) report();
  }
}
