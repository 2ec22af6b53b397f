/* A collection of C declarator shapes, from prototypes and function pointers to attributes, asm
   labels, tags, typedefs and block-scope declarations, so that names appear in many different
   syntactic positions. */
int proto(int pa, char *pb);
static void (*sig(int sn, void (*h)(int hs)))(int);
struct ops { int (*open)(int fd); void (*close)(void); int arr[4]; };
static int arr2[3] = { 1, 2, 3 };
int k(register i) { return i; }
/* A GNU statement expression takes the value of its last expression, here z, so m returns 1. */
int m(void) { int y = ({ int z = 1; z; }); return y; }
int __attribute__((unused)) attr1;
[[maybe_unused]] int attr2;
int asml asm("foo");
static inline __attribute__((always_inline)) int inl(int ia) { return ia; }
void ftab(int (*cb)(int cx), int n2) { }
typedef struct node { struct node *next; } node_t;
typedef enum { RED, GREEN } color;
struct s2;
struct s3 *ps3;
int arr[] = { [0] = 1, [1] = 2 };
T1 v1;
T2 *v2;
static const char *const names[] = { "a", "b" };
void loc(void) {
  T3 *lp;
  T3 lq;
  struct st *lr;
  static int ls;
  extern int le;
  int (*lfp)(int);
  if (1) { int deep; }
  x = y ? a : b;
  lbl2: ;
}
int bits { int q; };
