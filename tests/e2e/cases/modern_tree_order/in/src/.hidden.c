/* Assigns 2 to hidden, the name .private/hook.c sets to 1. */
hidden = 2;
