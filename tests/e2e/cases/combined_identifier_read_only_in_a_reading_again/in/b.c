middle_only_inside = 2; */ zzz_after = first_name;
yet_after(zzz_after);
