note('load boxed_mod')
runs = (runs or 0) + 1
