/* Attribute macros beside the names they qualify. */
static unsigned __read_mostly x = 1;
/* The marker may stand after the name as well as before it; the variable is late in both readings. */
static unsigned late __read_mostly;
static int __initdata y;
static struct foo __refdata z = { 0 };
static const char *__initconst names[] = { "a" };
int __maybe_unused w(void) { return x + late; }
struct ops {
	int __rcu count;
	void *priv UNUSED;
};
/* The marker follows the name of the first parameter and comes before the name of the second. */
static void show(struct ops *o __maybe_unused, int __maybe_unused level)
{
	static long __read_mostly seen;
	seen = level;
}
