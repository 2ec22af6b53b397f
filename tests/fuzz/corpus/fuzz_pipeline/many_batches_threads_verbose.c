/* One input that holds 150 small files, cut at the lines beginning with @@. Each file has one
   declaration, which adds one of seven shared names to a call of a function of its own. The
   numbered variables and functions therefore occur in one file each, while each shared name
   returns in every seventh file. Together they give a cross reference many short entries and a few
   names spread over many files. */
àint v0 = shared0 + f0();
/* No digits follow the @@, so the next file holds its text once; @@3 would make it hold the text
   three times. */
@@
int v1 = shared1 + f1();
@@
int v2 = shared2 + f2();
@@
int v3 = shared3 + f3();
@@
int v4 = shared4 + f4();
@@
int v5 = shared5 + f5();
@@
int v6 = shared6 + f6();
/* The shared names start over here. The index is the file's number modulo 7, so v7 takes shared0
   and v8 takes shared1. */
@@
int v7 = shared0 + f7();
@@
int v8 = shared1 + f8();
@@
int v9 = shared2 + f9();
/* The piece before the first cut is f000.c, so this cut opens f010.c and the number in v10 matches
   the one in the file name. */
@@
int v10 = shared3 + f10();
@@
int v11 = shared4 + f11();
@@
int v12 = shared5 + f12();
@@
int v13 = shared6 + f13();
@@
int v14 = shared0 + f14();
@@
int v15 = shared1 + f15();
@@
int v16 = shared2 + f16();
@@
int v17 = shared3 + f17();
@@
int v18 = shared4 + f18();
@@
int v19 = shared5 + f19();
/* The report sorts names as text and not by number, so v2 is followed by v20 to v29 before v3
   appears. */
@@
int v20 = shared6 + f20();
@@
int v21 = shared0 + f21();
@@
int v22 = shared1 + f22();
@@
int v23 = shared2 + f23();
@@
int v24 = shared3 + f24();
@@
int v25 = shared4 + f25();
@@
int v26 = shared5 + f26();
@@
int v27 = shared6 + f27();
@@
int v28 = shared0 + f28();
@@
int v29 = shared1 + f29();
@@
int v30 = shared2 + f30();
@@
int v31 = shared3 + f31();
@@
int v32 = shared4 + f32();
@@
int v33 = shared5 + f33();
@@
int v34 = shared6 + f34();
@@
int v35 = shared0 + f35();
@@
int v36 = shared1 + f36();
@@
int v37 = shared2 + f37();
@@
int v38 = shared3 + f38();
@@
int v39 = shared4 + f39();
@@
int v40 = shared5 + f40();
@@
int v41 = shared6 + f41();
@@
int v42 = shared0 + f42();
@@
int v43 = shared1 + f43();
@@
int v44 = shared2 + f44();
@@
int v45 = shared3 + f45();
@@
int v46 = shared4 + f46();
@@
int v47 = shared5 + f47();
@@
int v48 = shared6 + f48();
@@
int v49 = shared0 + f49();
@@
int v50 = shared1 + f50();
@@
int v51 = shared2 + f51();
@@
int v52 = shared3 + f52();
@@
int v53 = shared4 + f53();
@@
int v54 = shared5 + f54();
@@
int v55 = shared6 + f55();
@@
int v56 = shared0 + f56();
@@
int v57 = shared1 + f57();
@@
int v58 = shared2 + f58();
@@
int v59 = shared3 + f59();
@@
int v60 = shared4 + f60();
@@
int v61 = shared5 + f61();
@@
int v62 = shared6 + f62();
@@
int v63 = shared0 + f63();
@@
int v64 = shared1 + f64();
@@
int v65 = shared2 + f65();
@@
int v66 = shared3 + f66();
@@
int v67 = shared4 + f67();
@@
int v68 = shared5 + f68();
@@
int v69 = shared6 + f69();
@@
int v70 = shared0 + f70();
@@
int v71 = shared1 + f71();
@@
int v72 = shared2 + f72();
@@
int v73 = shared3 + f73();
@@
int v74 = shared4 + f74();
@@
int v75 = shared5 + f75();
@@
int v76 = shared6 + f76();
@@
int v77 = shared0 + f77();
@@
int v78 = shared1 + f78();
@@
int v79 = shared2 + f79();
@@
int v80 = shared3 + f80();
@@
int v81 = shared4 + f81();
@@
int v82 = shared5 + f82();
@@
int v83 = shared6 + f83();
@@
int v84 = shared0 + f84();
@@
int v85 = shared1 + f85();
@@
int v86 = shared2 + f86();
@@
int v87 = shared3 + f87();
@@
int v88 = shared4 + f88();
@@
int v89 = shared5 + f89();
@@
int v90 = shared6 + f90();
@@
int v91 = shared0 + f91();
@@
int v92 = shared1 + f92();
@@
int v93 = shared2 + f93();
@@
int v94 = shared3 + f94();
@@
int v95 = shared4 + f95();
@@
int v96 = shared5 + f96();
@@
int v97 = shared6 + f97();
@@
int v98 = shared0 + f98();
@@
int v99 = shared1 + f99();
/* File names are padded to three digits, so f100.c sorts directly after f099.c and name order
   stays equal to numeric order. */
@@
int v100 = shared2 + f100();
@@
int v101 = shared3 + f101();
@@
int v102 = shared4 + f102();
@@
int v103 = shared5 + f103();
@@
int v104 = shared6 + f104();
@@
int v105 = shared0 + f105();
@@
int v106 = shared1 + f106();
@@
int v107 = shared2 + f107();
@@
int v108 = shared3 + f108();
@@
int v109 = shared4 + f109();
@@
int v110 = shared5 + f110();
@@
int v111 = shared6 + f111();
@@
int v112 = shared0 + f112();
@@
int v113 = shared1 + f113();
@@
int v114 = shared2 + f114();
@@
int v115 = shared3 + f115();
@@
int v116 = shared4 + f116();
@@
int v117 = shared5 + f117();
@@
int v118 = shared6 + f118();
@@
int v119 = shared0 + f119();
@@
int v120 = shared1 + f120();
@@
int v121 = shared2 + f121();
@@
int v122 = shared3 + f122();
@@
int v123 = shared4 + f123();
@@
int v124 = shared5 + f124();
@@
int v125 = shared6 + f125();
@@
int v126 = shared0 + f126();
@@
int v127 = shared1 + f127();
@@
int v128 = shared2 + f128();
@@
int v129 = shared3 + f129();
@@
int v130 = shared4 + f130();
@@
int v131 = shared5 + f131();
@@
int v132 = shared6 + f132();
@@
int v133 = shared0 + f133();
@@
int v134 = shared1 + f134();
@@
int v135 = shared2 + f135();
@@
int v136 = shared3 + f136();
@@
int v137 = shared4 + f137();
@@
int v138 = shared5 + f138();
@@
int v139 = shared6 + f139();
@@
int v140 = shared0 + f140();
@@
int v141 = shared1 + f141();
@@
int v142 = shared2 + f142();
@@
int v143 = shared3 + f143();
@@
int v144 = shared4 + f144();
@@
int v145 = shared5 + f145();
@@
int v146 = shared6 + f146();
/* The last round of shared names is short: v147 to v149 take shared0, shared1 and shared2. Those
   three names occur in 22 files each, the other four in 21. */
@@
int v147 = shared0 + f147();
@@
int v148 = shared1 + f148();
/* The last cut opens f149.c, the 150th file, which stays below the 256 files at which cutting
   stops. */
@@
int v149 = shared2 + f149();
