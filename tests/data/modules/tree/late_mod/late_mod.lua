note('load late_mod')
