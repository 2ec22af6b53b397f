Iint dos_line;
int lone_cr;int more;

char *s = "x
";
end_of_file = 1;
 after_ctrl_z_ignored;
