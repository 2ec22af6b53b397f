first_name = 1; /* left open
